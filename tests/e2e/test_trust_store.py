"""Which roots an https call trusts, with the service's CA placed in a store of many
roots as the platform keeps one: the system's bundle and certificate files, with the CA
first, in the middle or last, in a file of its own in a directory, and beside a root of
the same name with another key. Every root of the store counts, each parsed only when
the handshake asks for its name; a certificate the store does not vouch for is refused
with the TLS library's own reason. What a store holds beyond its certificates (a block
that is no certificate, a directory that cannot be opened) is passed over, and a store
of any size up to the bounds serves."""

import base64
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import service  # noqa: E402

SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"
PEM_BLOCK = re.compile(rb"-----BEGIN CERTIFICATE-----.*?-----END CERTIFICATE-----\n?", re.S)
MIB = 1 << 20


def openssl(directory, *args):
    subprocess.run(["openssl", *args], cwd=directory, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return path


def pem(der):
    text = base64.b64encode(der)
    lines = [text[i:i + 64] for i in range(0, len(text), 64)]
    return b"-----BEGIN CERTIFICATE-----\n" + b"\n".join(lines) + b"\n-----END CERTIFICATE-----\n"


def der_of(pem_text):
    body = pem_text.split(b"-----", 4)[2]
    return base64.b64decode(b"".join(body.split()))


def element_end(der, at):
    """Where the DER element that begins at `at` ends."""
    length, header = der[at + 1], 2
    if length & 0x80:
        header += length & 0x7F
        length = int.from_bytes(der[at + 2:at + header], "big")
    return at + header + length


def with_signature_algorithm_garbled(der):
    """The certificate with the tag of its signature algorithm changed: all it holds
    before (its name among it) reads as it did, but it no longer parses."""
    tbs_at = 2 + (der[1] & 0x7F if der[1] & 0x80 else 0)  # inside the certificate's header
    algorithm_at = element_end(der, tbs_at)
    return der[:algorithm_at] + b"\x31" + der[algorithm_at + 1:]


class Certificates:
    """The leaf certificates a store is tried against, each signed by the shared test CA
    (or by no one), and a second root of the CA's own name with a key of its own."""

    EXTENSIONS = ("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                  "extendedKeyUsage=serverAuth\nsubjectAltName=%s\n")

    def __init__(self, directory, ca):
        self.directory = directory
        self.ca = ca
        self.twin = service.make_test_ca(os.path.join(directory, "twin"))["ca"]
        with open(os.path.join(directory, "ca.cnf"), "w", encoding="ascii") as f:
            f.write("[ca]\ndefault_ca = mine\n[mine]\ndatabase = index.txt\nnew_certs_dir = .\n"
                    "serial = serial\ndefault_md = sha256\npolicy = any\n[any]\ncommonName = supplied\n")
        write(os.path.join(directory, "index.txt"), b"")
        write(os.path.join(directory, "serial"), b"1000\n")

    def leaf(self, name, hosts="IP:127.0.0.1", dates=None, self_signed=False):
        """A key and certificate for `hosts`, valid from now on or for `dates` (two
        times of openssl's form), signed by the CA unless self-signed."""
        key, cert = name + ".key", name + ".pem"
        write(os.path.join(self.directory, name + ".ext"), (self.EXTENSIONS % hosts).encode())
        if self_signed:
            openssl(self.directory, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=" + name,
                    "-addext", "subjectAltName=" + hosts)
        else:
            openssl(self.directory, "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", key, "-out", name + ".csr", "-subj", "/CN=" + name)
            start, end = dates or ("", "")
            openssl(self.directory, "ca", "-batch", "-notext", "-config", "ca.cnf", "-cert", self.ca["ca"],
                    "-keyfile", self.ca["ca_key"], "-in", name + ".csr", "-out", cert, "-extfile", name + ".ext",
                    *(["-startdate", start, "-enddate", end] if dates else ["-days", "2"]))
        return {"cert": os.path.join(self.directory, cert), "key": os.path.join(self.directory, key),
                "ca": self.ca["ca"]}


class TrustStoreTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.exists(SYSTEM_BUNDLE):
            raise unittest.SkipTest("no system bundle at " + SYSTEM_BUNDLE)
        cls.work = tempfile.mkdtemp(prefix="quillmar-trust-store-")
        cls.service = service.FakeService(tls=True).start()
        cls.ca = read(cls.service.ca_file)
        cls.system = PEM_BLOCK.findall(read(SYSTEM_BUNDLE))
        cls.certificates = Certificates(os.path.join(cls.work, "certificates"), service.shared_test_ca())
        cls.twin = read(cls.certificates.twin)
        cls.empty = os.path.join(cls.work, "empty")
        os.makedirs(cls.empty)

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    def bundle(self, name, blocks):
        return write(os.path.join(self.work, name), b"".join(blocks))

    def directory(self, name, files):
        for file_name, data in files.items():
            write(os.path.join(self.work, name, file_name), data)
        return os.path.join(self.work, name)

    def call(self, env, url=None):
        return harness.run_plugin(["quillmar-service-info", "--service-endpoint", url or self.service.url], env=env)

    def assertServed(self, run, what):
        self.assertEqual((0, ""), (run.status, run.stderr), "%s: %s" % (what, run.stdout[-600:]))
        self.assertIn("2.4.1", run.stdout, what)

    def test_the_ca_is_found_wherever_it_stands_among_many_roots(self):
        system, ca, twin = self.system, self.ca, self.twin
        middle = len(system) // 2
        each_root = {"root-%03d.pem" % i: block for i, block in enumerate(system)}
        stores = [
            ("first in one bundle", {"SSL_CERT_FILE": self.bundle("first.pem", [ca] + system)}),
            ("in the middle of one bundle",
             {"SSL_CERT_FILE": self.bundle("middle.pem", system[:middle] + [ca] + system[middle:])}),
            ("last in one bundle", {"SSL_CERT_FILE": self.bundle("last.pem", system + [ca])}),
            ("in a directory of one root a file",
             {"SSL_CERT_FILE": "/nowhere.pem", "SSL_CERT_DIR": self.directory("dir", dict(each_root, **{"ca.pem": ca}))}),
            ("added to the system's own store", {"SSL_CERT_FILE": self.bundle("added.pem", [ca])}),
            ("after a root of the same name in a bundle",
             {"SSL_CERT_FILE": self.bundle("twin-first.pem", system[:middle] + [twin, ca] + system[middle:])}),
            ("before a root of the same name in a bundle",
             {"SSL_CERT_FILE": self.bundle("twin-last.pem", system[:middle] + [ca, twin] + system[middle:])}),
            ("after a root of the same name in a directory",
             {"SSL_CERT_FILE": "/nowhere.pem", "SSL_CERT_DIR": self.directory("twin-dir-1", {"a.pem": twin, "b.pem": ca})}),
            ("before a root of the same name in a directory",
             {"SSL_CERT_FILE": "/nowhere.pem", "SSL_CERT_DIR": self.directory("twin-dir-2", {"a.pem": ca, "b.pem": twin})}),
        ]
        for what, env in stores:
            with self.subTest(what):
                self.service.clear_log()
                self.assertServed(self.call(env), what)

    def test_a_certificate_the_store_does_not_vouch_for_is_refused_with_the_reason(self):
        certificates = self.certificates
        store = {"SSL_CERT_FILE": self.bundle("platform.pem", self.system + [self.ca])}
        # (what, the service's certificate, the store, the reason; None: the service's own)
        cases = [
            ("an issuer that only shares its name with a root", None,
             {"SSL_CERT_FILE": self.bundle("twin-only.pem", self.system + [self.twin])},
             "SSL certificate problem: unable to get local issuer certificate"),
            ("no root of the store", None, {"SSL_CERT_FILE": SYSTEM_BUNDLE, "SSL_CERT_DIR": self.empty},
             "SSL certificate problem: unable to get local issuer certificate"),
            ("an expired certificate", certificates.leaf("expired", dates=("20200101000000Z", "20200102000000Z")), store,
             "SSL certificate problem: certificate has expired"),
            ("a certificate not yet valid", certificates.leaf("future", dates=("20990101000000Z", "20990102000000Z")),
             store, "SSL certificate problem: certificate is not yet valid"),
            ("another host's certificate", certificates.leaf("elsewhere", hosts="DNS:elsewhere.example"), store,
             "SSL: no alternative certificate subject name matches target host name '127.0.0.1'"),
            ("a self-signed certificate", certificates.leaf("selfsigned", self_signed=True), store,
             "SSL certificate problem: self-signed certificate"),
        ]
        for what, certs, env, reason in cases:
            with self.subTest(what):
                svc = service.FakeService(tls=True, certs=certs).start() if certs else self.service
                try:
                    run = self.call(env, svc.url)
                    self.assertEqual((1, ""), (run.status, run.stderr), run.stdout)
                    self.assertEqual('FAILED\nGet "%s/v1/info/": %s\n' % (svc.url, reason),
                                     run.stdout[run.stdout.index("FAILED"):])
                    if not certs:
                        self.assertEqual([], svc.requests())
                finally:
                    if certs:
                        svc.stop()

    def test_what_a_store_holds_beyond_its_certificates_is_passed_over(self):
        ca = self.ca
        no_base64 = b"-----BEGIN CERTIFICATE-----\nMIIB!!notbase64\n-----END CERTIFICATE-----\n"
        no_certificate = pem(b"\x30\x03\x02\x01\x07")
        cut_short = pem(der_of(ca)[:200])
        garbled = pem(with_signature_algorithm_garbled(der_of(ca)))
        loop = os.path.join(self.work, "loop")
        if not os.path.islink(loop):
            os.symlink(loop, loop)
        holding = self.directory("holding-the-ca", {"ca.pem": ca})
        stores = [
            ("a block that is no base64", {"SSL_CERT_FILE": self.bundle("bad-1.pem", [no_base64, ca])}),
            ("a block that is no certificate", {"SSL_CERT_FILE": self.bundle("bad-2.pem", [ca, no_certificate])}),
            ("a certificate cut short", {"SSL_CERT_FILE": self.bundle("bad-3.pem", [cut_short] + self.system + [ca])}),
            ("a certificate of the CA's name that does not parse",
             {"SSL_CERT_FILE": self.bundle("bad-4.pem", self.system + [garbled, ca])}),
            ("such blocks in a directory",
             {"SSL_CERT_FILE": "/nowhere.pem",
              "SSL_CERT_DIR": self.directory("bad-dir", {"0.pem": no_base64 + garbled, "1.pem": ca})}),
            ("a directory that is a loop of links", {"SSL_CERT_FILE": "/nowhere.pem", "SSL_CERT_DIR": loop + ":" + holding}),
        ]
        for what, env in stores:
            with self.subTest(what):
                self.assertServed(self.call(env), what)

    def test_a_store_of_any_size_within_the_bound_serves(self):
        # Roots of names of their own, made from the CA by changing its subject, as many
        # as fill 15 MiB (twice as much as libcurl would take in one piece).
        ca_der = der_of(self.ca)
        name = b"Quillmar Test CA"
        subject_at = ca_der.index(name, ca_der.index(name) + 1)
        roots, size, count = [], 0, 0
        while size < 15 * MIB:
            label = b"Root %011d" % count
            block = pem(ca_der[:subject_at] + label + ca_der[subject_at + len(name):])
            roots.append(block)
            size += len(block)
            count += 1
        big = self.bundle("big.pem", roots[:len(roots) // 2] + [self.ca] + roots[len(roots) // 2:])
        self.assertServed(self.call({"SSL_CERT_FILE": big, "SSL_CERT_DIR": self.empty}), "a bundle of 15 MiB")
        directory = self.directory("big-dir", {"%05d.pem" % i: block for i, block in enumerate(roots[:12000])})
        self.assertServed(self.call({"SSL_CERT_FILE": self.service.ca_file, "SSL_CERT_DIR": directory}),
                          "a directory of 12,000 roots")


if __name__ == "__main__":
    unittest.main()

// cfhost stands in for the cf command-line client towards a plug-in: it serves the
// host's "CliRpcCmd" RPC service with Go's own net/rpc on 127.0.0.1, starts the
// plug-in with the port as its first argument and exits with the plug-in's status.
package main

import (
	"bufio"
	"encoding/gob"
	"errors"
	"flag"
	"fmt"
	"io"
	"net"
	"net/rpc"
	"os"
	"os/exec"
	"sync"
	"syscall"
)

const usageText = `usage: cfhost [flags] PLUGIN [ARGS...]

Serves CliRpcCmd on 127.0.0.1, runs PLUGIN with argv [port, ARGS...] (stdin from
/dev/null, stdout and stderr inherited) and exits with its status: 128+N when it
ends by signal N, 127 when it cannot start, 2 on a usage error.

`

func main() {
	state := &hostState{}
	flag.StringVar(&state.apiEndpoint, "api-endpoint", "", "ApiEndpoint answer")
	flag.StringVar(&state.apiEndpointError, "api-endpoint-error", "", "make ApiEndpoint fail with this text")
	flag.StringVar(&state.token, "token", "", "AccessToken answer")
	flag.StringVar(&state.tokenError, "token-error", "", "make AccessToken fail with this text")
	flag.StringVar(&state.user, "user", "", "Username answer")
	flag.StringVar(&state.userError, "user-error", "", "make Username fail with this text")
	flag.StringVar(&state.org, "org", "", "name of the current organisation")
	flag.StringVar(&state.orgGuid, "org-guid", "", "GUID of the current organisation")
	flag.StringVar(&state.orgError, "org-error", "", "make GetCurrentOrg fail with this text")
	flag.StringVar(&state.cliVersion, "cli-version", "6.53.0", "host version IsMinCliVersion compares with")
	flag.BoolVar(&state.rejectMetadata, "reject-metadata", false, "answer SetPluginMetadata with false")
	flag.StringVar(&state.metadataOut, "metadata-out", "", "write the received metadata as indented JSON to this file (removed at start)")
	noApiEndpoint := flag.Bool("no-api-endpoint-method", false, "serve a host too old to have ApiEndpoint")
	flatOrg := flag.Bool("flat-org", false, "answer GetCurrentOrg with Guid and Name at top level")
	record := flag.String("record", "", "append each request's method name to this file")
	garbled := flag.String("garbled-replies", "", "answer every call with gob messages of this kind in place of a reply: "+
		"endless-definitions or wide-definitions")
	flag.Usage = func() {
		fmt.Fprint(flag.CommandLine.Output(), usageText)
		flag.PrintDefaults()
	}
	flag.Parse()
	if flag.NArg() < 1 || (*noApiEndpoint && *flatOrg) || checkGarbledKind(*garbled) != nil {
		flag.Usage()
		os.Exit(2)
	}
	if state.metadataOut != "" {
		if err := os.Remove(state.metadataOut); err != nil && !errors.Is(err, os.ErrNotExist) {
			fatal(err)
		}
	}

	server := rpc.NewServer()
	base := &CliRpcCmdBase{state: state}
	var service interface{} = &CliRpcCmd{base}
	if *noApiEndpoint {
		service = base
	} else if *flatOrg {
		service = &FlatOrgCliRpcCmd{&CliRpcCmd{base}}
	}
	if err := server.RegisterName("CliRpcCmd", service); err != nil {
		fatal(err)
	}

	listener, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		fatal(err)
	}
	recorder := &methodRecorder{path: *record}
	go serve(listener, server, recorder, *garbled)

	port := fmt.Sprint(listener.Addr().(*net.TCPAddr).Port)
	os.Exit(runPlugin(flag.Arg(0), append([]string{port}, flag.Args()[1:]...)))
}

func fatal(err error) {
	fmt.Fprintln(os.Stderr, "cfhost:", err)
	os.Exit(2)
}

func serve(listener net.Listener, server *rpc.Server, recorder *methodRecorder, garbled string) {
	for {
		conn, err := listener.Accept()
		if err != nil {
			return
		}
		codec := newRecordingCodec(conn, recorder)
		codec.garbled = garbled
		go server.ServeCodec(codec)
	}
}

func runPlugin(path string, args []string) int {
	cmd := exec.Command(path, args...)
	cmd.Stdin = nil // the null device
	cmd.Stdout = os.Stdout
	cmd.Stderr = os.Stderr
	err := cmd.Run()
	if err == nil {
		return 0
	}
	var exitErr *exec.ExitError
	if errors.As(err, &exitErr) {
		if status, ok := exitErr.Sys().(syscall.WaitStatus); ok && status.Signaled() {
			return 128 + int(status.Signal())
		}
		return exitErr.ExitCode()
	}
	fmt.Fprintln(os.Stderr, "cfhost:", err)
	return 127
}

// methodRecorder appends each request's method name to a file, before the answer is
// sent, so the file is complete by the time the plug-in has its reply.
type methodRecorder struct {
	path string
	mu   sync.Mutex
}

func (r *methodRecorder) add(method string) {
	if r.path == "" {
		return
	}
	r.mu.Lock()
	defer r.mu.Unlock()
	f, err := os.OpenFile(r.path, os.O_APPEND|os.O_CREATE|os.O_WRONLY, 0o644)
	if err != nil {
		fatal(err)
	}
	defer f.Close()
	if _, err := fmt.Fprintln(f, method); err != nil {
		fatal(err)
	}
}

// recordingCodec is net/rpc's own gob server codec with a recorder on the request
// header: gob streams in both directions, each response flushed in one write.
type recordingCodec struct {
	rwc      io.ReadWriteCloser
	dec      *gob.Decoder
	enc      *gob.Encoder
	encBuf   *bufio.Writer
	recorder *methodRecorder
	garbled  string // a kind of garbledReplies sent in place of every reply
	closed   bool
}

func newRecordingCodec(conn io.ReadWriteCloser, recorder *methodRecorder) *recordingCodec {
	buf := bufio.NewWriter(conn)
	return &recordingCodec{rwc: conn, dec: gob.NewDecoder(conn), enc: gob.NewEncoder(buf), encBuf: buf, recorder: recorder}
}

func (c *recordingCodec) ReadRequestHeader(r *rpc.Request) error {
	if err := c.dec.Decode(r); err != nil {
		return err
	}
	c.recorder.add(r.ServiceMethod)
	return nil
}

func (c *recordingCodec) ReadRequestBody(body interface{}) error {
	return c.dec.Decode(body)
}

func (c *recordingCodec) WriteResponse(r *rpc.Response, body interface{}) (err error) {
	if c.garbled != "" {
		// Whether the reader stopped early or read it all, the connection ends here.
		writeGarbledReply(c.rwc, c.garbled)
		return c.Close()
	}
	if err = c.enc.Encode(r); err != nil {
		if c.encBuf.Flush() == nil {
			c.Close()
		}
		return
	}
	if err = c.enc.Encode(body); err != nil {
		if c.encBuf.Flush() == nil {
			c.Close()
		}
		return
	}
	return c.encBuf.Flush()
}

func (c *recordingCodec) Close() error {
	if c.closed {
		return nil
	}
	c.closed = true
	return c.rwc.Close()
}

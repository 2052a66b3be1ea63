/*
 * Each operation becomes one rpc::Call of "CliRpcCmd." plus the method name on the stored port.
 * The gob reply's kind is then checked before it is converted. String operations share
 * callForString, the two yes-or-no operations share boolReply, and GetCurrentOrg reads a struct. A
 * transport or host error is passed on unchanged. A reply of the wrong kind becomes an error
 * naming the full method and the kind expected.
 */
#include "host/rpc_connection.h"

#include "host/rpc_client.h"

namespace plugin {
namespace {

const char* const kService = "CliRpcCmd.";

// The methods that need no argument still receive one: the empty string.
void emptyString(gob::Encoder& encoder) { encoder.EncodeString(""); }

// For example, wrongReply("Username", "a string") gives "gob: reply of CliRpcCmd.Username is not a
// string".
std::string wrongReply(std::string_view method, std::string_view expected) {
  return "gob: reply of " + std::string(kService) + std::string(method) + " is not " + std::string(expected);
}

// A call error is returned before the kind is looked at, so a failed call never reports a wrong
// kind.
util::Result<bool> boolReply(std::string_view method, const util::Result<gob::Value>& reply) {
  if (reply.err) return util::Result<bool>::failure(*reply.err);
  if (reply.value.kind != gob::Value::Kind::Bool) return util::Result<bool>::failure(wrongReply(method, "a bool"));
  return {reply.value.boolean, std::nullopt};
}

std::string textOf(const gob::Value* value) { return value ? std::string(value->Text()) : std::string(); }

}  // namespace

// A string reply arrives as the Bytes kind; any other kind, a struct included, fails.
util::Result<std::string> RpcCliConnection::callForString(std::string_view method) {
  util::Result<gob::Value> reply = rpc::Call(port_, std::string(kService) + std::string(method), emptyString);
  if (reply.err) return util::Result<std::string>::failure(*reply.err);
  if (reply.value.kind != gob::Value::Kind::Bytes) {
    return util::Result<std::string>::failure(wrongReply(method, "a string"));
  }
  return {std::string(reply.value.Text()), std::nullopt};
}

util::Result<std::string> RpcCliConnection::ApiEndpoint() { return callForString("ApiEndpoint"); }
util::Result<std::string> RpcCliConnection::AccessToken() { return callForString("AccessToken"); }
util::Result<std::string> RpcCliConnection::Username() { return callForString("Username"); }

util::Result<Organization> RpcCliConnection::GetCurrentOrg() {
  util::Result<gob::Value> reply = rpc::Call(port_, std::string(kService) + "GetCurrentOrg", emptyString);
  if (reply.err) return util::Result<Organization>::failure(*reply.err);
  const gob::Value& org = reply.value;
  if (org.kind != gob::Value::Kind::Struct) {
    return util::Result<Organization>::failure(wrongReply("GetCurrentOrg", "an organization"));
  }
  // Zero fields are left out on the wire, so each one falls back on its own.
  const gob::Value* nested = org.Find("OrganizationFields");
  Organization result;
  // Nested values win; the top level is read only for a field still empty. For example, nested
  // Guid "g1" with no nested Name and a top-level Name "n" gives Guid "g1", Name "n".
  result.Guid = textOf(nested ? nested->Find("Guid") : nullptr);
  result.Name = textOf(nested ? nested->Find("Name") : nullptr);
  if (result.Guid.empty()) result.Guid = textOf(org.Find("Guid"));
  if (result.Name.empty()) result.Name = textOf(org.Find("Name"));
  return {result, std::nullopt};
}

// The lambda captures metadata by reference and is used only inside this Call.
util::Result<bool> RpcCliConnection::SetPluginMetadata(const PluginMetadata& metadata) {
  return boolReply("SetPluginMetadata",
                   rpc::Call(port_, std::string(kService) + "SetPluginMetadata",
                             [&](gob::Encoder& encoder) { encoder.EncodePluginMetadata(metadata); }));
}

util::Result<bool> RpcCliConnection::IsMinCliVersion(const std::string& version) {
  return boolReply("IsMinCliVersion", rpc::Call(port_, std::string(kService) + "IsMinCliVersion",
                                                [&](gob::Encoder& encoder) { encoder.EncodeString(version); }));
}

}  // namespace plugin

package main

import (
	"encoding/json"
	"errors"
	"fmt"
	"os"
	"strconv"
	"strings"
)

// hostState is what the test asked the host to answer.
type hostState struct {
	apiEndpoint      string
	apiEndpointError string
	token            string
	tokenError       string
	user             string
	userError        string
	org              string
	orgGuid          string
	orgError         string
	cliVersion       string
	rejectMetadata   bool
	metadataOut      string
}

func failure(text string) error {
	if text == "" {
		return nil
	}
	return errors.New(text)
}

// CliRpcCmdBase holds every method but ApiEndpoint, so a host too old to have it can
// be served; CliRpcCmd adds it.
type CliRpcCmdBase struct {
	state *hostState
}

type CliRpcCmd struct {
	*CliRpcCmdBase
}

// FlatOrgCliRpcCmd answers GetCurrentOrg with the flat organisation shape.
type FlatOrgCliRpcCmd struct {
	*CliRpcCmd
}

func (c *CliRpcCmdBase) SetPluginMetadata(metadata PluginMetadata, reply *bool) error {
	if c.state.metadataOut != "" {
		data, err := json.MarshalIndent(metadata, "", "  ")
		if err != nil {
			return err
		}
		if err := os.WriteFile(c.state.metadataOut, data, 0o644); err != nil {
			return err
		}
	}
	*reply = !c.state.rejectMetadata
	return nil
}

func (c *CliRpcCmdBase) IsMinCliVersion(version string, reply *bool) error {
	wanted, err := parseVersion(version)
	if err != nil {
		return err
	}
	have, err := parseVersion(c.state.cliVersion)
	if err != nil {
		return err
	}
	*reply = true
	for i := range have {
		if have[i] != wanted[i] {
			*reply = have[i] > wanted[i]
			break
		}
	}
	return nil
}

func parseVersion(text string) ([3]int, error) {
	var parts [3]int
	fields := strings.Split(text, ".")
	if len(fields) != 3 {
		return parts, fmt.Errorf("invalid version %q", text)
	}
	for i, f := range fields {
		n, err := strconv.Atoi(f)
		if err != nil {
			return parts, fmt.Errorf("invalid version %q", text)
		}
		parts[i] = n
	}
	return parts, nil
}

func (c *CliRpcCmdBase) AccessToken(args string, reply *string) error {
	*reply = c.state.token
	return failure(c.state.tokenError)
}

func (c *CliRpcCmdBase) Username(args string, reply *string) error {
	*reply = c.state.user
	return failure(c.state.userError)
}

func (c *CliRpcCmdBase) GetCurrentOrg(args string, reply *Organization) error {
	reply.Guid = c.state.orgGuid
	reply.Name = c.state.org
	return failure(c.state.orgError)
}

func (c *CliRpcCmd) ApiEndpoint(args string, reply *string) error {
	*reply = c.state.apiEndpoint
	return failure(c.state.apiEndpointError)
}

func (c *FlatOrgCliRpcCmd) GetCurrentOrg(args string, reply *FlatOrganization) error {
	reply.Guid = c.state.orgGuid
	reply.Name = c.state.org
	return failure(c.state.orgError)
}

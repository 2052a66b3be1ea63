package main

// Records with the field names and kinds the cf host uses on the wire. gob matches
// fields by name, so these shapes are what a plug-in actually meets.

type VersionType struct {
	Major int
	Minor int
	Build int
}

type Usage struct {
	Usage   string
	Options map[string]string
}

type Command struct {
	Name         string
	Alias        string
	HelpText     string
	UsageDetails Usage
}

type PluginMetadata struct {
	Name           string
	Version        VersionType
	LibraryVersion VersionType
	MinCliVersion  VersionType
	Commands       []Command
}

type QuotaFields struct {
	Guid                    string
	Name                    string
	MemoryLimit             int
	InstanceMemoryLimit     int
	RoutesLimit             int
	ServicesLimit           int
	NonBasicServicesAllowed bool
}

type OrganizationFields struct {
	Guid            string
	Name            string
	QuotaDefinition QuotaFields
}

// Organization embeds its fields: on the wire they travel as one field named
// OrganizationFields.
type Organization struct {
	OrganizationFields
}

// FlatOrganization is the short-lived host shape with Guid and Name at top level.
type FlatOrganization struct {
	Guid            string
	Name            string
	QuotaDefinition QuotaFields
}

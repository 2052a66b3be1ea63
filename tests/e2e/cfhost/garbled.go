package main

// A host that misbehaves: in place of a reply, gob messages that are each well-formed
// and within the size a message may have, but that would make a reader keep more and
// more of what it is sent. Written by hand, as Go's own encoder never sends them.

import (
	"fmt"
	"io"
)

// garbledReplies names the kinds --garbled-replies accepts.
var garbledReplies = map[string]func(id int64) []byte{
	// Type definitions with a name of nearly a whole message each, without end.
	"endless-definitions": func(id int64) []byte {
		return structDefinition(id, make([]byte, maxGobMessage-64), 0)
	},
	// Type definitions of as many (empty) fields as a message can hold, without end.
	"wide-definitions": func(id int64) []byte {
		return structDefinition(id, []byte("wide"), maxGobMessage-64)
	},
}

// The largest message a gob reader takes from a peer (Go's own takes 1 GiB; the
// plug-in's 4 MiB).
const maxGobMessage = 1 << 22

// Messages sent at most: more than any reader keeps definitions for, so that one that
// never stops reading is still seen to read them all.
const garbledMessages = 2048

// writeGarbledReply sends the kind's messages until the reader goes away.
func writeGarbledReply(w io.Writer, kind string) error {
	message := garbledReplies[kind]
	for i := int64(0); i < garbledMessages; i++ {
		if _, err := w.Write(message(65 + i)); err != nil {
			return err
		}
	}
	return nil
}

func checkGarbledKind(kind string) error {
	if _, ok := garbledReplies[kind]; kind != "" && !ok {
		return fmt.Errorf("unknown kind of garbled reply %q", kind)
	}
	return nil
}

// structDefinition is the message defining struct type `id` named `name` with `fields`
// fields that have neither name nor type (each an empty fieldType).
func structDefinition(id int64, name []byte, fields int) []byte {
	var body []byte
	body = appendInt(body, -id)
	body = append(body, 3, 1) // wireType field 2 (StructT); structType field 0 (CommonType)
	body = append(body, 1)    // CommonType field 0: Name
	body = appendUint(body, uint64(len(name)))
	body = append(body, name...)
	body = append(body, 1) // CommonType field 1: Id
	body = appendInt(body, id)
	body = append(body, 0) // end of CommonType
	if fields > 0 {
		body = append(body, 1) // structType field 1: Field
		body = appendUint(body, uint64(fields))
		body = append(body, make([]byte, fields)...)
	}
	body = append(body, 0, 0) // end of structType, of wireType
	return append(appendUint(nil, uint64(len(body))), body...)
}

func appendUint(b []byte, v uint64) []byte {
	if v < 0x80 {
		return append(b, byte(v))
	}
	var bytes []byte
	for ; v != 0; v >>= 8 {
		bytes = append([]byte{byte(v)}, bytes...)
	}
	b = append(b, byte(256-len(bytes)))
	return append(b, bytes...)
}

func appendInt(b []byte, v int64) []byte {
	if v < 0 {
		return appendUint(b, uint64(^v)<<1|1)
	}
	return appendUint(b, uint64(v)<<1)
}

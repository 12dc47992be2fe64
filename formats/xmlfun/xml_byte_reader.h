// The read callback of SAX parsers and xmlimport: bytes from a descriptor
// through the stream layer, decoded from UTF-8 into the parser's buffer.
#pragma once

#include <cstdint>

struct EngineContext;

struct XmlByteReader {
    EngineContext* ctx; // set before every step: the engine may have moved
    int32_t fd;
    char* bytes;
    int32_t capacity;
    int32_t count;    // bytes in the buffer
    int32_t position; // the next undecoded byte
    uint8_t at_end;   // the descriptor has no more bytes
    int32_t failure;  // the stream layer's code when a read failed
    uint8_t started;  // the first character is decoded (a byte-order mark dropped)
};

// An XmlReadFn over an XmlByteReader. A character cut by the end of a read
// waits in the buffer for the next one; an invalid byte is skipped; a
// byte-order mark that starts the bytes is no text and is dropped.
int xml_byte_read(uint16_t* destination, int32_t room, int32_t* count, int32_t* limit, void* data);

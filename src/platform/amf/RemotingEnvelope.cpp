/*
 * Builds, writes and parses AMF remoting packets. encode() and decode() walk the same layout:
 * version, header count, headers, message count, messages. writeValue() buffers a value to learn
 * its length, while readValue() finds where a value ends by parsing it. Decoding passes one
 * DecodeLimits from value to value, and decoder errors travel as exceptions until decode() turns
 * them into a failed Result.
 */
#include "platform/amf/RemotingEnvelope.h"

#include <new>

#include "platform/amf/Amf0Reader.h"
#include "platform/amf/Amf0Writer.h"
#include "platform/amf/AmfError.h"
#include "platform/amf/ByteReader.h"
#include "platform/amf/ByteWriter.h"

namespace rt::amf {

namespace {

void writeUtf8(ByteWriter& out, std::string_view s) {
    // Names and URIs longer than 64 KiB have no form here; they are cut.
    if (s.size() > 0xFFFF) {
        s = s.substr(0, 0xFFFF);
    }
    // The cut above keeps this cast exact: a string of 70000 bytes goes out as length 65535
    // followed by 65535 bytes.
    out.u16(static_cast<std::uint16_t>(s.size()));
    out.raw(s);
}

// Writes one header value or body with its true length in front.
void writeValue(ByteWriter& out, std::uint16_t version, const rt::Value& v, bool argumentList) {
    // The length stands in front of the value but is known only once the value is written, so the
    // value is built in its own buffer first.
    ByteWriter body;
    Amf0Writer w(body);
    if (version < 3) {
        w.write(v);
    } else if (argumentList) {
        const auto& args = v.asArray();
        w.writeStrictArrayHeader(static_cast<std::uint32_t>(args.size()));
        for (const auto& a : args) {
            w.writeAmf3(a);
        }
    } else {
        w.writeAmf3(v);
    }
    out.u32(static_cast<std::uint32_t>(body.size()));
    out.raw(body.bytes().data(), body.size());
}

rt::Value readValue(ByteReader& in, DecodeLimits& limits) {
    in.u32();  // length: often 0xFFFFFFFF, never trusted
    std::size_t start = in.position();
    // The reader is given all the bytes left in the packet, since where this value ends is known
    // only after it has been parsed.
    Amf0Reader reader(in.cursor(), in.remaining(), limits);
    auto r = reader.read();
    if (!r) {
        throw AmfError(r.error() + " (value at byte " + std::to_string(start) + ")");
    }
    // Carries the reduced budget back to the caller: if a header used 1000 elements, the next
    // value starts with 1000 fewer. Without this each value would get the full allowance.
    limits = reader.remaining();
    in.skip(reader.position());
    return std::move(r).value();
}

}  // namespace

RemotingEnvelope RemotingEnvelope::request(std::string target, std::string responseUri,
                                           rt::Array args, std::vector<RemotingHeader> headers) {
    RemotingEnvelope e;
    e.headers = std::move(headers);
    e.messages.push_back({std::move(target), std::move(responseUri), rt::Value(std::move(args))});
    return e;
}

RemotingEnvelope RemotingEnvelope::reply(std::string_view responseUri, rt::Value value,
                                         bool fault) {
    RemotingEnvelope e;
    std::string target(responseUri);
    // A fault answering "/1" gets the target "/1/onStatus", from which isReply() and callUri()
    // later tell what it answers.
    target += fault ? RemotingMessage::ON_STATUS : RemotingMessage::ON_RESULT;
    e.messages.push_back({std::move(target), "null", std::move(value)});
    return e;
}

std::vector<std::uint8_t> RemotingEnvelope::encode() const {
    ByteWriter out;
    out.u16(version);
    out.u16(static_cast<std::uint16_t>(headers.size()));
    for (const auto& h : headers) {
        writeUtf8(out, h.name);
        out.u8(h.mustUnderstand ? 1 : 0);
        writeValue(out, version, h.value, false);
    }
    out.u16(static_cast<std::uint16_t>(messages.size()));
    for (const auto& m : messages) {
        writeUtf8(out, m.targetUri);
        writeUtf8(out, m.responseUri);
        // Only a call with an array body is written as an argument list. A reply to "/1/onResult"
        // that holds an array stays one value, and so does a call body of another type, for which
        // writeValue() must not use asArray().
        writeValue(out, version, m.body, !m.isReply() && m.body.isArray());
    }
    return out.take();
}

Result<RemotingEnvelope> RemotingEnvelope::decode(const std::uint8_t* data, std::size_t size,
                                                  DecodeLimits limits) {
    try {
        ByteReader in(data, size);
        RemotingEnvelope e;
        e.version = in.u16();
        std::uint16_t headerCount = in.u16();
        for (std::uint16_t i = 0; i < headerCount; ++i) {
            RemotingHeader h;
            h.name = std::string(in.bytes(in.u16()));
            h.mustUnderstand = in.u8() != 0;
            h.value = readValue(in, limits);
            e.headers.push_back(std::move(h));
        }
        std::uint16_t messageCount = in.u16();
        for (std::uint16_t i = 0; i < messageCount; ++i) {
            RemotingMessage m;
            m.targetUri = std::string(in.bytes(in.u16()));
            m.responseUri = std::string(in.bytes(in.u16()));
            m.body = readValue(in, limits);
            e.messages.push_back(std::move(m));
        }
        return Result<RemotingEnvelope>::ok(std::move(e));
    } catch (const AmfError& err) {
        return Result<RemotingEnvelope>::fail(err.what());
    } catch (const std::bad_alloc&) {
        return Result<RemotingEnvelope>::fail("out of memory");
    } catch (const std::length_error&) {
        return Result<RemotingEnvelope>::fail("out of memory");
    }
}

const RemotingHeader* RemotingEnvelope::header(std::string_view name) const {
    for (const auto& h : headers) {
        if (h.name == name) {
            return &h;
        }
    }
    return nullptr;
}

const RemotingMessage* RemotingEnvelope::replyTo(std::string_view responseUri) const {
    for (const auto& m : messages) {
        // Both reply suffixes are nine characters long, so callUri() gives "/1" for a result and a
        // status alike, and a fault is found here too.
        if (m.isReply() && m.callUri() == responseUri) {
            return &m;
        }
    }
    return nullptr;
}

}  // namespace rt::amf

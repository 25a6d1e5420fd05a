#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/amf/ByteReader.h"
#include "platform/amf/DecodeLimits.h"
#include "platform/core/Result.h"
#include "platform/core/Value.h"

namespace rt::amf {

// Reads AMF3 values into runtime values, with the three reference tables kept across reads
// until resetReferences. Integers and doubles become numbers; vectors become arrays; a
// dictionary, and an array with named members, become an anonymous object (dense items under
// the keys "0", "1" ...); the wrapping classes flex.messaging.io.ArrayCollection and ObjectProxy
// become the value they wrap. Other externalizable classes, and references from an object to
// one that encloses it, are refused: the runtime's values cannot hold cycles.
class Amf3Reader {
  public:
    Amf3Reader(const std::uint8_t* data, std::size_t size, DecodeLimits limits = {});
    explicit Amf3Reader(const std::vector<std::uint8_t>& data, DecodeLimits limits = {})
        : Amf3Reader(data.data(), data.size(), limits) {}
    // The reader keeps a view of the bytes: a temporary would be gone before the first read.
    Amf3Reader(std::vector<std::uint8_t>&&, DecodeLimits = {}) = delete;
    Amf3Reader(const Amf3Reader&) = delete;
    Amf3Reader& operator=(const Amf3Reader&) = delete;

    // Exactly one value: bytes after it are an error.
    static Result<rt::Value> decode(const std::uint8_t* data, std::size_t size,
                                    DecodeLimits limits = {});
    static Result<rt::Value> decode(const std::vector<std::uint8_t>& data,
                                    DecodeLimits limits = {}) {
        return decode(data.data(), data.size(), limits);
    }

    // The next value. After a failure every later read fails with the same message.
    Result<rt::Value> read();
    std::size_t position() const { return in_->position(); }
    bool atEnd() const { return in_->atEnd(); }
    void resetReferences();
    // What is left of the limits.
    const DecodeLimits& remaining() const { return left_; }

  private:
    friend class Amf0Reader;
    struct Traits {
        rt::ClassName className;
        std::vector<std::string> sealed;
        bool dynamic = false;
        bool externalizable = false;
        bool distinct = true;  // no sealed name twice: members are appended unsearched
    };

    // Shares the cursor of an AMF0 reader.
    Amf3Reader(ByteReader& in, DecodeLimits limits);

    rt::Value value(int depth);
    std::uint32_t length(std::uint32_t header, std::size_t unitSize);
    std::string utf8vr();
    rt::Value stringValue();
    rt::Value reference(std::uint32_t header);
    std::size_t reserve(const rt::Value& placeholder);
    const rt::Value& close(std::size_t slot);
    rt::Value remember(rt::Value v, std::size_t bytes);
    rt::Value text(bool xml);
    rt::Value date();
    rt::Value byteArray();
    rt::Value array(int depth);
    rt::Value object(int depth);
    // The index of the traits a header gives (read now or referenced).
    std::size_t traits(std::uint32_t header);
    rt::Value vector(std::uint8_t marker, int depth);
    rt::Value dictionary(int depth);

    ByteReader own_;
    ByteReader* in_;
    DecodeLimits left_;
    std::vector<rt::Value> strings_;
    // What a reference to an object costs: the elements and bytes its first reading took, so
    // that the limits bound the values as fully expanded trees (which is how JSON and text
    // conversions walk them), not just the bytes on the wire.
    struct Entry {
        rt::Value value;
        bool open = true;  // still being read: a reference to it would be a cycle
        std::size_t elements = 0;
        std::size_t bytes = 0;
    };
    std::vector<Entry> objects_;
    // A deque: an object being read keeps a reference to its traits while nested ones add more.
    std::deque<Traits> traits_;
    std::string error_;
};

}  // namespace rt::amf

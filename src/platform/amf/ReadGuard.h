#pragma once

#include <new>
#include <stdexcept>
#include <string>

#include "platform/amf/AmfError.h"
#include "platform/core/Result.h"
#include "platform/core/Value.h"

namespace rt::amf {

// Runs one read of a reader whose failures are sticky: a decoding error or an allocation
// failure becomes `error`, and every later read fails with it.
template <class Read>
Result<rt::Value> guardedRead(std::string& error, Read&& read) {
    if (!error.empty()) {
        return Result<rt::Value>::fail(error);
    }
    try {
        return Result<rt::Value>::ok(read());
    } catch (const AmfError& e) {
        error = e.what();
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    } catch (const std::length_error&) {
        error = "out of memory";
    }
    return Result<rt::Value>::fail(error);
}

// Exactly one value, with nothing after it.
template <class Reader>
Result<rt::Value> readWhole(Reader& reader) {
    auto r = reader.read();
    if (r && !reader.atEnd()) {
        return Result<rt::Value>::fail("trailing bytes after the value at byte " +
                                       std::to_string(reader.position()));
    }
    return r;
}

}  // namespace rt::amf

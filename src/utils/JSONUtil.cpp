/*
 * Hands JSON encoding and decoding straight to rt::Value, adding no rules itself.
 */
#include "utils/JSONUtil.h"

namespace velto {

std::string JSONUtil::encode(const rt::Value& value) {
    return value.toJson();
}

std::optional<rt::Value> JSONUtil::decode(std::string_view text) {
    return rt::Value::parseJson(text);
}

}  // namespace velto

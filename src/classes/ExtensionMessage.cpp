#include "classes/ExtensionMessage.h"

namespace velto {

ExtensionMessage ExtensionMessage::read(const rt::Value& data, rt::XtProtocol protocol) {
    ExtensionMessage m;
    if (protocol == rt::XtProtocol::Str) {
        m.command = data[1].isNullish() ? "" : data[1].toString();
        m.params = rt::Value::array();
        const auto& items = data.asArray();
        for (std::size_t i = 3; i < items.size(); ++i) {
            m.params.push(items[i]);
        }
        return m;
    }
    m.command = data["_cmd"].isNullish() ? "" : data["_cmd"].toString();
    m.params = protocol == rt::XtProtocol::Json ? data["params"] : data;
    return m;
}

}  // namespace velto

#pragma once
// Finds a window's widget by its object name, as a person finds it by its role. A missing
// one raises, so the test fails naming it instead of crashing on a null pointer.
#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

namespace brimsel::testing {

template <class Widget>
Widget* Child(const QObject& parent, const char* name) {
    if (auto* found = parent.findChild<Widget*>(QString::fromLatin1(name))) return found;
    throw std::logic_error(std::string("no widget named ") + name + " of that kind");
}

}  // namespace brimsel::testing

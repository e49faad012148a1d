// The DOS form of one path component: how a name typed by a user, or a name
// found in a host directory, is seen by the program. Letters a to z become
// capitals, at most eight characters stand before the dot (a dot is put in
// before a ninth) and at most three after it.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// Forms one component. Returns false when the component has no DOS form: it
// is empty, ".", "..", begins with a dot, holds a second dot, a separator, a
// byte below 20h or one of " + , : ; < = > [ ] |. *wildcard (may be null) is
// set when the component holds * or ?. Bytes from 80h up and the blank pass
// unchanged.
bool FormComponent(std::string_view in, std::string& out, bool* wildcard);

// The DOS form of a host file name, or false when the name is invisible to
// the program (no DOS form, or a form that holds a wildcard).
bool HostNameForm(std::string_view host_name, std::string& form);

// True when the byte is refused in a DOS name.
bool IsRefusedByte(unsigned char c);

}  // namespace dos

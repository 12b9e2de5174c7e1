// The body of a generated form class (project mode), made in the finishing
// phase of the class: each control parented, developer information and the
// settings' name, one constant property stream per control (and one for the
// form) loaded with LoadProps, the controls bound to the fields of the
// displayed record or of the form's data structure, and a CreateNew written in
// the class merged into the generated constructor.
//
//   FormBody(m, frame);   // the form step "body" of TypyTYP
//
// A stream constant is local to the creation procedure:
//   Props_Ed: array [1..n] of Byte = ({Left}4,10,0,0,0, {Caption}25,2,79,75{'OK'})
// Strings are cut to 255 bytes (the length byte), as in the toolkit's stream.
#pragma once

#include "script/compiler/formcno.h"

void FormBody(QYFRE* m, QYFRM& f);
// The constant name of a control's (or the form's) property stream.
std::string PropsName(std::string_view control);

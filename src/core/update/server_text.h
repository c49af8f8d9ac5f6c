// Text that came from the update service (or its archive), made fit to show.
// A terminal acts on control characters: escapes retitle its window, clear
// the screen or colour what follows, a carriage return lets a line overwrite
// the one printed before; a dialog or the log shows them as boxes. Terminals
// and labels alike reorder text around bidirectional overrides. The
// records keep what the service sent (--json escapes it); what is shown to a
// person passes through here first.
#pragma once

#include <string>
#include <string_view>

namespace vistrel::update {

// One line: line breaks and tabs become a space, every other control
// character (C0, DEL, C1) is dropped, and so are the invisible characters
// that reorder or hide text (bidirectional marks, overrides and isolates,
// zero-width characters); bytes that are not UTF-8 become U+FFFD.
std::string printable_line(std::string_view text);

// Several lines: line feeds and tabs stay, a carriage return ends a line
// ("\r\n" is one line break), everything else as for printable_line.
std::string printable_text(std::string_view text);

}  // namespace vistrel::update

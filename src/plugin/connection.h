// The connection to the editor: Run::ConnectToHost attaches to it, Run::CloseConnection lets go
// of it at the end of a complete run (both in connection.cpp).
#pragma once

namespace gradix {

inline constexpr char kNotInsideJed[] =
    "This is a Jed plugin. It should only be used inside from the Jed environment.";

}  // namespace gradix

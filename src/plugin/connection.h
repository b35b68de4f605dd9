// Attaching to the editor, and letting go of it at the end of a run.
#pragma once

namespace gradix {

inline constexpr char kNotInsideJed[] =
    "This is a Jed plugin. It should only be used inside from the Jed environment.";

// Creates "JED.App" into App, refuses an editor older than RequiredHostVersion, fetches Level,
// saves the map mode into SavedMapMode and switches the editor to map mode 1.
void ConnectToHost();

// Puts the saved map mode back, lets the editor update its map, and calls the editor's
// "release" on the sector held last (when there is one) and on the application.
void CloseConnection();

}  // namespace gradix

#pragma once

// The application title: every untitled message box, the main window's caption, the settings' application
// name.
inline constexpr char kApplicationTitle[] = "kestrivane";

#pragma once

#include <QString>

namespace velmarin {

// The user's configuration folder, where velmarin/ holds settings.ini, udp_config.json and the
// ports folder: ~/.config (XDG_CONFIG_HOME) on Linux, %LOCALAPPDATA% on Windows.
// VELMARIN_CONFIG_HOME, when set, names it instead, on every system (Windows has no environment
// variable that moves it, and tests need a private one). Empty when it cannot be told.
QString user_config_folder();

}  // namespace velmarin

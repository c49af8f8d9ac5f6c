// POSIX side of the user's folders and path spelling (Linux, macOS).
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "core/platform/user_paths.h"
#include "core/platform/variable_expansion.h"

namespace fs = std::filesystem;

namespace vistrel::platform {
namespace {

// XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
fs::path config_home() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) return xdg;
  return home_dir() / ".config";
}

// XDG_PICTURES_DIR from user-dirs.dirs: "$HOME/..." or an absolute path, in
// double quotes; the value "$HOME/" alone means the user turned it off.
std::optional<fs::path> xdg_pictures_setting() {
  // A missing or unreadable file is the same as no setting, and user_pictures_dir then tries its
  // own default.
  std::FILE* file = std::fopen((config_home() / "user-dirs.dirs").c_str(), "r");
  if (!file) return std::nullopt;
  std::optional<fs::path> result;
  char line[4096];
  constexpr std::string_view key = "XDG_PICTURES_DIR=\"";
  // The first line that starts with the key decides, whatever its value; later ones are not read.
  while (std::fgets(line, sizeof line, file)) {
    std::string_view text(line);
    if (!text.starts_with(key)) continue;
    text.remove_prefix(key.size());
    const auto quote = text.find('"');
    if (quote == std::string_view::npos) break;
    std::string value(text.substr(0, quote));
    if (value.starts_with("$HOME")) {
      const std::string rest = value.substr(5);
      if (rest.empty() || rest == "/") break;
      // Refuses names that merely begin like the variable, such as $HOMES/x, where the rest is
      // "S/x".
      if (rest[0] != '/') break;
      // The leading slash is dropped because joining an absolute path would replace the home
      // folder: "$HOME/Images" leaves "/Images", and "Images" is appended.
      result = home_dir() / rest.substr(1);
    } else if (value.starts_with("/")) {
      result = fs::path(value);
    }
    break;
  }
  std::fclose(file);
  return result;
}

}  // namespace

// HOME wins over the account database, so a user can redirect it; the root folder is the last
// resort, and the result is not empty.
fs::path home_dir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

fs::path user_config_dir() { return config_home() / "vistrel"; }

fs::path user_pictures_dir() {
  // A configured folder is returned without checking that it exists, unlike the ~/Pictures default
  // below.
  if (auto configured = xdg_pictures_setting()) return *configured;
  const fs::path pictures = home_dir() / "Pictures";
  std::error_code ec;
  return fs::is_directory(pictures, ec) ? pictures : home_dir();
}

fs::path update_cache_app_dir() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
    return fs::path(xdg) / "vistrel";
  return home_dir() / ".cache" / "vistrel";
}

fs::path temporary_dir() {
  if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && *tmpdir) return fs::path(tmpdir);
  return "/tmp";
}

std::string expand_user_and_vars(std::string_view path) {
  std::string text(path);
  if (!text.empty() && text[0] == '~') {
    const auto slash = text.find('/');
    // For "~ann/x" the slash is at 4, so three characters are taken: "ann". Without a slash the
    // whole rest is the user name.
    const std::string user = text.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    std::optional<std::string> home;
    if (user.empty()) {
      home = home_dir().string();
    } else if (const passwd* pw = ::getpwnam(user.c_str()); pw && pw->pw_dir) {
      home = pw->pw_dir;
    }
    // An unknown user leaves the text as typed, tilde included.
    if (home) {
      // The rest keeps its leading slash, so slashes ending the home folder are cut: "/home/ann/"
      // and "/x" give "/home/ann/x".
      std::string rest = slash == std::string::npos ? std::string{} : text.substr(slash);
      while (home->size() > 1 && home->back() == '/') home->pop_back();
      text = *home + rest;
    }
  }
  // Variables come after the tilde, so a "~" that comes out of a variable's value is not expanded.
  return expand_variables(text, VariableSyntax::dollar);
}

std::string normcase(std::string_view path) { return std::string(path); }

}  // namespace vistrel::platform

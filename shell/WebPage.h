#pragma once

class DesktopLauncher;

/// The program's pages on its web site.
namespace WebPage {
inline constexpr const char* Guide = "https://pathwarden.example.org/guide/";
inline constexpr const char* OtherApps = "https://pathwarden.example.org/apps/";
/// What "Download Now" opens.
inline constexpr const char* Download = "https://pathwarden.example.org/download/";
} // namespace WebPage

/// Asks the desktop to show the page at `address` (one of `WebPage`); nothing happens when the
/// address is not a valid URL, and what the desktop does with it is not checked.
void openWebPage(DesktopLauncher& launcher, const char* address);

// What the about box and the splash window say of the product.
#pragma once

namespace product {

inline constexpr const char* kTitle = "Orvanta";
inline constexpr const char* kVersion = ORVANTA_VERSION;
inline constexpr const char* kMaker = "the Orvanta developers";
inline constexpr const char* kHomePage = "https://orvanta.example.org/";
inline constexpr const char* kSupportEmail = "support@orvanta.example.org";

}  // namespace product

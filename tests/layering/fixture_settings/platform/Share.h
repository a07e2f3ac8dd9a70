// A share sheet's platform shares the word without being a setting.
static constexpr char kPlatformEmail[] = "kShowHiddenFunction_not";

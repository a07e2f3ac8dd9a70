# Every library the project links, found once here. scripts/bootstrap installs them (the
# lists scripts/packages-*.txt).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Network Gui Widgets DBus)
# The web view's real backend; the toolkit builds without it (tests use a recording one).
find_package(Qt6 6.4 QUIET COMPONENTS WebEngineWidgets QuickWidgets)
# A camera for the head photo; without it the camera is never offered.
find_package(Qt6 6.4 QUIET COMPONENTS Multimedia)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(nlohmann_json REQUIRED)
if(PAVO_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()

pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(LIBSECRET IMPORTED_TARGET libsecret-1)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(OSIP2 REQUIRED IMPORTED_TARGET libosip2)
pkg_check_modules(ORTP REQUIRED IMPORTED_TARGET ortp)
pkg_check_modules(BCTOOLBOX REQUIRED IMPORTED_TARGET bctoolbox)
pkg_check_modules(WEBRTC_APM REQUIRED IMPORTED_TARGET webrtc-audio-processing)
pkg_check_modules(SPEEXDSP REQUIRED IMPORTED_TARGET speexdsp)
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
pkg_check_modules(BCG729 REQUIRED IMPORTED_TARGET libbcg729)
pkg_check_modules(AMRNB REQUIRED IMPORTED_TARGET opencore-amrnb)
pkg_check_modules(PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0)

# libphonenumber ships no pkg-config file; its headers and libraries are plain.
find_library(PHONENUMBER_LIB phonenumber)
find_library(GEOCODING_LIB geocoding)

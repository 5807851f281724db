# All outside libraries, found once. The Debian packages come from scripts/install-deps.sh.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(Protobuf REQUIRED)

pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
# The sound device back-end of the engine's audio (opened only when asked for).
find_package(SDL2 CONFIG REQUIRED)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
# cpp-httplib must be compiled with its pkg-config flags: its .so was built with them and the
# class layouts differ without them.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

# asio ships no CMake or pkg-config file.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(qb_asio INTERFACE)
target_include_directories(qb_asio SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(qb_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(qb_asio INTERFACE Threads::Threads)

# The Lua C modules: linked from their static archives by path. Their .pc files require PUC
# Lua 5.1, which would pull a second VM next to LuaJIT.
foreach(mod cjson lpeg socket)
  find_library(QB_LUA_${mod}_LIB NAMES liblua5.1-${mod}.a lua5.1-${mod} REQUIRED)
endforeach()
find_path(QB_LUA51_INCLUDE_DIR lua-cjson.h PATH_SUFFIXES lua5.1 REQUIRED)

if(QB_BUILD_TESTS OR QB_BUILD_BENCH)
  find_package(GTest REQUIRED)
  find_package(benchmark REQUIRED)
endif()

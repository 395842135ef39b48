# Debian's civetweb package config names a server binary that is not installed with the
# library, so the library and header are found directly.
find_path(CIVETWEB_INCLUDE_DIR civetweb.h REQUIRED)
find_library(CIVETWEB_LIBRARY NAMES civetweb REQUIRED)

add_library(cantabel_civetweb INTERFACE)
target_include_directories(cantabel_civetweb INTERFACE "${CIVETWEB_INCLUDE_DIR}")
target_link_libraries(cantabel_civetweb INTERFACE "${CIVETWEB_LIBRARY}" Threads::Threads ${CMAKE_DL_LIBS})

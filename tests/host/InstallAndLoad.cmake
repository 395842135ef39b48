# The install rule as a user runs it: `cmake --install` into a fresh prefix, then the installed
# Cantabel.vst3 loaded and played by the stand-in host.
# cmake -DBUILD_DIR=... -DPREFIX=... -DPREVIEW_HOST=... -P InstallAndLoad.cmake

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

# The bundle lands straight in the prefix, and nothing else does.
file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
if(NOT installed MATCHES "^Cantabel\\.vst3/Contents/[a-z0-9_]+-linux/Cantabel\\.so$")
    message(FATAL_ERROR "installed into ${PREFIX}: ${installed}")
endif()

set(bundle "${PREFIX}/Cantabel.vst3")
execute_process(COMMAND "${PREVIEW_HOST}" --module "${bundle}" --play --seconds 1
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 60)
string(FIND "${output}" "Cantabel from ${bundle} in the preview host" loaded)
if(NOT result EQUAL 0 OR loaded EQUAL -1)
    message(FATAL_ERROR "the stand-in host did not run the installed copy (exit ${result}):\n${output}${errors}")
endif()

file(REMOVE_RECURSE "${PREFIX}")

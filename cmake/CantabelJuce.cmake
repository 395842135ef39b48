# JUCE's module targets compile their sources into every target that links them. To compile
# them once per configuration, each configuration gets one static library that holds the
# module code and re-exports only the include paths and definitions.
#
# cantabel_add_juce_library(<name> MODULES <juce modules...> DEFINITIONS <definitions...>)
function(cantabel_add_juce_library name)
    cmake_parse_arguments(ARG "" "" "MODULES;DEFINITIONS" ${ARGN})
    add_library(${name} STATIC)
    set(module_targets)
    foreach(module IN LISTS ARG_MODULES)
        list(APPEND module_targets juce::${module})
    endforeach()
    target_link_libraries(${name}
        PRIVATE ${module_targets}
        PUBLIC juce::juce_recommended_config_flags juce::juce_recommended_warning_flags)
    target_compile_definitions(${name} PUBLIC
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_USE_CURL=0
        JUCE_WEB_BROWSER=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        ${ARG_DEFINITIONS})
    target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    target_include_directories(${name} INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    # The system libraries that the module sources need (Debian's JUCE uses the system's image
    # and zlib code; X11 is opened at run time).
    target_link_libraries(${name} PUBLIC
        juce::pkgconfig_juce_graphics_LINUX_DEPS juce::pkgconfig_JUCE_IMG_LINUX_DEPS z rt dl Threads::Threads)
endfunction()

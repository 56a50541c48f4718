# JUCE's modules are interface libraries whose sources would be compiled again in every target
# that links them. We compile the headless modules (with juce_graphics for colours and 2-D
# geometry; Debian's build of it uses the system's libpng and libjpeg) once into one static library,
# selvane_juce_core, and hand its settings on to everything that links it.
add_library(selvane_juce_core STATIC)
target_link_libraries(selvane_juce_core
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_osc
    PUBLIC
        PkgConfig::CURL
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        Threads::Threads
        ${CMAKE_DL_LIBS})
target_compile_definitions(selvane_juce_core PUBLIC
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_USE_CURL=1
    JUCE_WEB_BROWSER=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_CHECK_MEMORY_LEAKS=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)
target_compile_definitions(selvane_juce_core INTERFACE
    $<TARGET_PROPERTY:selvane_juce_core,COMPILE_DEFINITIONS>)
# JUCE's headers are system headers for our code: our warnings are for our own files.
target_include_directories(selvane_juce_core SYSTEM INTERFACE
    $<TARGET_PROPERTY:selvane_juce_core,INCLUDE_DIRECTORIES>)
set_target_properties(selvane_juce_core PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The GUI module, compiled once into its own static library so that the headless layers and their
# tests never need a display. It links selvane_juce_core for the modules juce_gui_basics builds on
# instead of compiling them again. On Linux JUCE loads libX11 and its extensions at run time; the
# build needs only their headers.
add_library(selvane_juce_gui STATIC "${JUCE_MODULES_DIR}/juce_gui_basics/juce_gui_basics.cpp")
target_link_libraries(selvane_juce_gui PUBLIC selvane_juce_core)
target_compile_definitions(selvane_juce_gui PUBLIC JUCE_MODULE_AVAILABLE_juce_gui_basics=1)
set_target_properties(selvane_juce_gui PROPERTIES POSITION_INDEPENDENT_CODE ON)

# juce_gui_extra for the web view, compiled once. Every file of the program sees the same
# JUCE_WEB_BROWSER (set on selvane_juce_core above). On Linux the web view runs WebKitGTK in a
# child process; JUCE loads libgtk-3 and libwebkit2gtk-4.0 at run time, so the build needs only
# their headers.
pkg_check_modules(WEBKIT REQUIRED webkit2gtk-4.0 gtk+-3.0)
add_library(selvane_juce_gui_extra STATIC "${JUCE_MODULES_DIR}/juce_gui_extra/juce_gui_extra.cpp")
target_link_libraries(selvane_juce_gui_extra PUBLIC selvane_juce_gui)
target_include_directories(selvane_juce_gui_extra SYSTEM PRIVATE ${WEBKIT_INCLUDE_DIRS})
target_compile_definitions(selvane_juce_gui_extra PUBLIC JUCE_MODULE_AVAILABLE_juce_gui_extra=1)
set_target_properties(selvane_juce_gui_extra PROPERTIES POSITION_INDEPENDENT_CODE ON)

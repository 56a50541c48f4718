# The page (webui/), built with its own tools and embedded in the program as one zip archive:
# selvane_page_archive, header PageArchiveData.h, selvane::resources::page::webui_zip. Entries are
# named as in the page's build folder ("index.html", "assets/index-….js").
#
# The page is built into <build>/page/dist, not webui/dist: the debug, sanitizer and release builds
# and the page's own ctest build can then run side by side without emptying each other's output.
#
# Run with cmake -P, this file is the build step itself (NPM, WEBUI_DIR, DIST_DIR and ARCHIVE set
# with -D): its checks and npm's output then come with the build's error.
if(CMAKE_SCRIPT_MODE_FILE)
    if(NOT EXISTS "${WEBUI_DIR}/node_modules/.package-lock.json")
        message(FATAL_ERROR
            "The page's build tools are not installed (${WEBUI_DIR}/node_modules): run scripts/setup")
    endif()
    # Vite lists every file it writes: shown only when the build fails, to keep the build quiet.
    execute_process(
        COMMAND "${NPM}" run build -- --outDir "${DIST_DIR}" --emptyOutDir
        WORKING_DIRECTORY "${WEBUI_DIR}"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "npm run build in ${WEBUI_DIR} failed (${result}):\n${output}")
    endif()
    file(REMOVE "${ARCHIVE}")
    # A fixed time on every entry: the same page gives the same archive, and ccache can reuse the
    # compiled data.
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E tar cf "${ARCHIVE}" --format=zip "--mtime=2020-01-01 00:00:00 UTC" .
        WORKING_DIRECTORY "${DIST_DIR}"
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Could not zip the page's build (${DIST_DIR}) into ${ARCHIVE}")
    endif()
    return()
endif()

find_program(SELVANE_NPM npm)
if(NOT SELVANE_NPM)
    message(FATAL_ERROR "npm was not found; the program embeds the page it builds: run scripts/setup")
endif()

set(webui_dir "${PROJECT_SOURCE_DIR}/webui")
set(page_dir "${PROJECT_BINARY_DIR}/page")
set(page_archive "${page_dir}/webui.zip")
file(GLOB_RECURSE page_sources CONFIGURE_DEPENDS "${webui_dir}/src/*")
list(APPEND page_sources
    "${webui_dir}/package.json"
    "${webui_dir}/package-lock.json"
    "${webui_dir}/index.html"
    "${webui_dir}/vite.config.ts"
    "${webui_dir}/tsconfig.json")
add_custom_command(
    OUTPUT "${page_archive}"
    COMMAND "${CMAKE_COMMAND}"
            "-DNPM=${SELVANE_NPM}"
            "-DWEBUI_DIR=${webui_dir}"
            "-DDIST_DIR=${page_dir}/dist"
            "-DARCHIVE=${page_archive}"
            -P "${CMAKE_CURRENT_LIST_FILE}"
    DEPENDS ${page_sources} "${CMAKE_CURRENT_LIST_FILE}"
    COMMENT "Building the page (npm run build in webui/) and zipping it"
    VERBATIM)

# juce_add_binary_data wants its files to exist when CMake runs, before the first build has made
# the archive: an empty stand-in for that call, taken away again so that the build makes the real one.
if(NOT EXISTS "${page_archive}")
    file(WRITE "${page_archive}" "")
    set(page_archive_stand_in TRUE)
endif()
# A namespace apart from the example shows': every binary data target defines getNamedResource.
juce_add_binary_data(selvane_page_archive
    NAMESPACE selvane::resources::page
    HEADER_NAME PageArchiveData.h
    SOURCES "${page_archive}")
if(page_archive_stand_in)
    file(REMOVE "${page_archive}")
endif()
# JUCE's rule runs juceaide again only when the list of files changes; a rebuilt archive must too.
add_custom_command(
    OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_selvane_page_archive/JuceLibraryCode/BinaryData1.cpp"
    APPEND DEPENDS "${page_archive}")

# Applies a sanitizer to every target of the build: AddressSanitizer with
# UndefinedBehaviorSanitizer (SELVANE_SANITIZE), or ThreadSanitizer (SELVANE_THREAD_SANITIZE). The
# two cannot share one program.
if(SELVANE_SANITIZE AND SELVANE_THREAD_SANITIZE)
    message(FATAL_ERROR "SELVANE_SANITIZE and SELVANE_THREAD_SANITIZE exclude each other")
endif()
if(SELVANE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    add_compile_definitions(SELVANE_SANITIZED=1)
endif()
if(SELVANE_THREAD_SANITIZE)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
    add_compile_definitions(SELVANE_SANITIZED=1 SELVANE_THREAD_SANITIZED=1)
endif()

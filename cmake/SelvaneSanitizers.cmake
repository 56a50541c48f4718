# Applies AddressSanitizer and UndefinedBehaviorSanitizer to every target of the build.
if(SELVANE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    add_compile_definitions(SELVANE_SANITIZED=1)
endif()

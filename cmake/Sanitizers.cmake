# QUANDEL_SANITIZE=address,undefined builds every target of this project with those sanitizers: one
# program's objects must all be built alike. The libraries of others come prebuilt and stay as they are.
if(QUANDEL_SANITIZE)
    if(MSVC)
        if(NOT QUANDEL_SANITIZE STREQUAL "address")
            message(FATAL_ERROR "QUANDEL_SANITIZE: MSVC offers the address sanitizer alone")
        endif()
        add_compile_options(/fsanitize=address)
    else()
        # A finding stops the program, so that no test passes over one.
        add_compile_options(-fsanitize=${QUANDEL_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
        add_link_options(-fsanitize=${QUANDEL_SANITIZE})
    endif()
endif()

# Quandel::warnings: the warning flags of our own targets, linked PRIVATE into each of them so that they
# never reach code of others. QUANDEL_WARNINGS_AS_ERRORS makes every warning an error.
add_library(quandel_warnings INTERFACE)
add_library(Quandel::warnings ALIAS quandel_warnings)
if(MSVC)
    target_compile_options(quandel_warnings INTERFACE /W4 $<$<BOOL:${QUANDEL_WARNINGS_AS_ERRORS}>:/WX>)
else()
    target_compile_options(quandel_warnings INTERFACE -Wall -Wextra -Wpedantic
        $<$<BOOL:${QUANDEL_WARNINGS_AS_ERRORS}>:-Werror>)
endif()

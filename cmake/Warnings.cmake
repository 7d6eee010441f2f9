# Warnings for the project's own code. Third-party headers come in as
# system headers and stay quiet.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra -Wno-unused-parameter
                      -Wno-missing-field-initializers)
  if(MARROWSTANZA_WERROR)
    add_compile_options(-Werror)
  endif()
endif()

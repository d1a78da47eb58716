if(QEL_SANITIZE)
  # Leak checking stays on (the default for ASan on Linux); UBSan findings abort so CI fails.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(BOOST_USE_ASAN)
endif()

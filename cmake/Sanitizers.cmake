# QB_SANITIZE applies to every target of the tree (libraries, tests, tools).
if(QB_SANITIZE)
  add_compile_options(-fsanitize=${QB_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${QB_SANITIZE})
endif()

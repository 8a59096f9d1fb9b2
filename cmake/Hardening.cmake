# Hardening for every build: checked libc and standard-library calls, stack protector,
# read-only relocations bound at load. JOVIK_SANITIZE builds with AddressSanitizer and
# UndefinedBehaviorSanitizer instead of the fortified libc calls, which they replace.

option(JOVIK_SANITIZE "Build with -fsanitize=address,undefined (the sanitised test run)" OFF)

add_compile_options(-D_GLIBCXX_ASSERTIONS -fstack-protector-strong)
add_link_options(-Wl,-z,relro,-z,now)
if(JOVIK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
else()
  # Fortified calls need the optimiser; a compiler that already defines the macro gets ours.
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()

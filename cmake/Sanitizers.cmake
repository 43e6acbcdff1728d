# AddressSanitizer (with its leak checker) and UndefinedBehaviorSanitizer on every target of the
# tree, for the second test run of scripts/test.sh. Undefined behaviour ends the process like a
# memory error does, so that a report cannot pass as a test that exited 0. The frame pointers
# keep the stacks of the reports whole at -O1.
set(pathwarden_sanitizer_flags
    -fsanitize=address,undefined
    -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
add_compile_options(${pathwarden_sanitizer_flags})
add_link_options(${pathwarden_sanitizer_flags})

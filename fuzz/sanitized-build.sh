# The one configuration, sourced by tests/run-sanitized.sh and fuzz/run-fuzz.sh, of the clang
# build that the sanitised test run and the fuzz targets share, so that CI builds the libraries
# once for both: AddressSanitizer and UndefinedBehaviorSanitizer (-DJOVIK_SANITIZE=ON), the
# libFuzzer programs fuzz_<name> (-DJOVIK_FUZZ=ON) and libFuzzer's coverage in every library.
# -O1 -g1, as the sanitizers' authors advise: reports keep their file and line, and the build
# takes about 40% less than -O2 with full debug information. Warnings are the normal build's
# check; the sanitisers make the optimiser warn differently.
# shellcheck disable=SC2034
sanitized_build=(-G Ninja -DJOVIK_SANITIZE=ON -DJOVIK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
                 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                 -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
                 -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link)

# The release tree's configuration, shared by scripts/test.sh and scripts/run.sh so that either
# one finds built what the other built in build/: the optimisation of RelWithDebInfo without its
# debug information, the libraries and test programs in unity batches with precompiled headers,
# and the test programs' own sources at -O0 (what they test keeps -O2).
release_options=(-DCMAKE_BUILD_TYPE=Release -DVARNEX_UNITY_BUILD=ON -DVARNEX_PRECOMPILED_HEADERS=ON
    -DVARNEX_TEST_PROGRAM_OPTIONS=-O0)

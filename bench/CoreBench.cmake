# The core benchmark.

# The watch harness for the peer benchmark.

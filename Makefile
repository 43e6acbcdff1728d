# The two commands of the README. Each installs what is missing, then builds in build/.
.PHONY: run test build deps

run: build
	./scripts/run.sh

test: build
	./scripts/test.sh

build: deps
	./scripts/build.sh

deps:
	./scripts/install-deps.sh

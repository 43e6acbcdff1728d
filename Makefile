# The two commands of the README. Each installs what is missing, then builds in build/: `run`
# only what running needs and the program, `test` everything the tests need and every target,
# and every target once more in build-asan/ with the sanitizers, for a second run of the tests.
.PHONY: run test build build-asan build-program deps deps-run

run: build-program
	./scripts/run.sh

test: build build-asan
	./scripts/test.sh

build: deps
	./scripts/build.sh

build-asan: deps
	./scripts/build-asan.sh

build-program: deps-run
	./scripts/build.sh program

deps:
	./scripts/install-deps.sh test

deps-run:
	./scripts/install-deps.sh run

# The two commands of the README. Each installs what is missing, then builds in build/: `run`
# only what running needs and the program, `test` everything the tests need and every target.
.PHONY: run test build build-program deps deps-run

run: build-program
	./scripts/run.sh

test: build
	./scripts/test.sh

build: deps
	./scripts/build.sh

build-program: deps-run
	./scripts/build.sh program

deps:
	./scripts/install-deps.sh test

deps-run:
	./scripts/install-deps.sh run

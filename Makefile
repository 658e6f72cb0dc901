# Thin wrapper over CMake. `make run` builds and starts the program;
# `make test` builds everything and runs every test, sanitizer build included.
JOBS ?= $(shell nproc)
GEN := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all setup build run test bench clean

all: build

setup:
	@bash scripts/setup.sh

build: setup
	@cmake -S . -B build $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build -j $(JOBS) --target velumo

run: build
	./build/velumo

test: setup
	@bash scripts/test.sh

bench: setup
	@cmake -S . -B build $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build -j $(JOBS) --target velumo_bench
	./build/velumo_bench

clean:
	rm -rf build build-asan

# Thin wrapper over CMake. `make run` builds and starts the program;
# `make test` builds everything and runs every test, sanitizer build included.
JOBS ?= $(shell nproc)
GEN := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all setup build run test bench fuzz format clean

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

# Fuzzes the archive import for FUZZ_SECONDS (default 60) with clang's libFuzzer.
fuzz: setup
	@command -v clang++ >/dev/null 2>&1 && command -v python3 >/dev/null 2>&1 || \
		VELUMO_EXTRA_PACKAGES="clang python3" bash scripts/setup.sh
	bash scripts/fuzz_import.sh

# Rewrites every source file to the tree's .clang-format; `make test` checks it.
format:
	@bash scripts/format.sh

clean:
	rm -rf build build-asan build-fuzz

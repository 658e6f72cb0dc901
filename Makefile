# Thin wrapper over CMake. `make run` builds and starts the program;
# `make package` builds the Debian package (build/velumo_*.deb), hardened and
# reproducible;
# `make test` builds everything and runs every test, sanitizer build included;
# `make bench` runs the offscreen micro-benchmarks, then the real program
# under Xvfb (scripts/bench_real.sh).
# Only `make test` and `make bench` need the test frameworks.
JOBS ?= $(shell nproc)
GEN := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all setup setup-test build run package test gallery bench fuzz format clean

all: build

setup:
	@bash scripts/setup.sh

setup-test:
	@bash scripts/setup.sh --test

build: setup
	@cmake -S . -B build $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
	@cmake --build build -j $(JOBS) --target velumo

run: build
	./build/velumo

# Built with Debian's hardening flags (dpkg-buildflags); every file in the
# package is dated the last commit (SOURCE_DATE_EPOCH, unless already set), so
# packaging the same sources again gives the same package.
package: setup
	@cmake -S . -B build $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DVELUMO_BENCH=OFF \
		-DVELUMO_DPKG_BUILDFLAGS=ON >/dev/null
	@SOURCE_DATE_EPOCH="$${SOURCE_DATE_EPOCH:-$$(sh scripts/source_date_epoch.sh)}" \
		cmake --build build -j $(JOBS) --target package

test: setup-test
	@bash scripts/test.sh

# Writes the picture galleries (every screen in several themes, languages and
# sizes) under build/gallery for people to look at; `make test` checks what is
# drawn without writing them.
gallery: setup-test
	@cmake -S . -B build $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
	@cmake --build build -j $(JOBS)
	cd build && ctest -L gallery --output-on-failure
	@echo "pictures: build/gallery"

bench: setup-test
	@cmake -S . -B build $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELUMO_BENCH=ON >/dev/null
	@cmake --build build -j $(JOBS) --target velumo_bench velumo
	./build/velumo_bench
	bash scripts/bench_real.sh build/velumo

# Fuzzes the archive import, the settings reader and the session-file reader
# and writer, each for FUZZ_SECONDS (default 60), with clang's libFuzzer.
fuzz: setup-test
	@command -v clang++ >/dev/null 2>&1 && command -v python3 >/dev/null 2>&1 || \
		VELUMO_EXTRA_PACKAGES="clang python3" bash scripts/setup.sh --test
	bash scripts/fuzz_import.sh
	bash scripts/fuzz_settings.sh
	bash scripts/fuzz_session_file.sh

# Rewrites every source file to the tree's .clang-format; `make test` checks it.
format:
	@bash scripts/format.sh

clean:
	rm -rf build build-asan build-fuzz

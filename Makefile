# The two everyday commands are `make run` and `make test`; both install
# what is missing first.
BUILD_DIR    := build
SANITIZE_DIR := build/sanitize
BENCH_DIR    := build/bench
FUZZ_DIR     := build/fuzz
PACKAGE_DIR  := build/package
FUZZ_SECONDS ?= 300
JOBS         ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS  ?=
PREFIX       ?= /usr/local

.PHONY: all deps build build-sanitize build-fuzz fuzz test bench run install package screenshots clean

all: build

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

build-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DQUILLET_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)

# The fuzzers, of pages and of PNGs, are built with clang, apart from the
# gcc builds. `make fuzz` runs each for FUZZ_SECONDS.
build-fuzz: deps
	cmake -S fuzz -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_DIR) -j $(JOBS)

fuzz: build-fuzz
	fuzz/run $(FUZZ_DIR)/quillet_page_fuzzer $(FUZZ_SECONDS) $(FUZZ_DIR)/long_page_run
	fuzz/run $(FUZZ_DIR)/quillet_png_fuzzer $(FUZZ_SECONDS) $(FUZZ_DIR)/long_png_run

test: build build-sanitize build-fuzz
	cd $(FUZZ_DIR) && ctest --output-on-failure -j $(JOBS)
	cd $(SANITIZE_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DQUILLET_BENCH=ON -DQUILLET_TESTS=OFF -DQUILLET_WINDOW=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS)
	bench/run $(BENCH_DIR)

run: build
	$(BUILD_DIR)/quillet

# quillet and quillet-convert, the desktop entry and the icons.
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# A Debian package of what `make install` installs, in $(PACKAGE_DIR);
# its dependencies come from dpkg-shlibdeps.
package: deps
	cmake -S . -B $(PACKAGE_DIR) -DCMAKE_BUILD_TYPE=Release -DQUILLET_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(PACKAGE_DIR) -j $(JOBS)
	cd $(PACKAGE_DIR) && cpack -G DEB

# Pictures of the real window for the README, taken offscreen.
screenshots: build
	cmake --build $(BUILD_DIR) --target quillet-screenshots -j $(JOBS)
	mkdir -p docs/screenshots
	QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/quillet-screenshots docs/screenshots

clean:
	rm -rf $(BUILD_DIR)

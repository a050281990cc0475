# The two everyday commands are `make run` and `make test`; both install
# what is missing first.
BUILD_DIR    := build
SANITIZE_DIR := build/sanitize
BENCH_DIR    := build/benchmark
FUZZ_DIR     := build/fuzz
PACKAGE_DIR  := build/package
WINDOWS_DIR  := build/windows
WEB_DIR      := build/web
WEB_TESTS    := NODE_PATH=/usr/share/nodejs cmake --build $(WEB_DIR) -j $(JOBS) --target conversion_wasm_tests && \
                node $(WEB_DIR)/conversion_wasm_tests.js && \
                QUILLET_SITE=$(WEB_DIR)/site QUILLET_CONVERT=$(BUILD_DIR)/quillet-convert \
                node --test --test-reporter=spec tests/web/web_page_test.mjs
FUZZ_SECONDS ?= 300
JOBS         ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS  ?=
PREFIX       ?= /usr/local

.PHONY: all deps build build-sanitize build-fuzz windows test-windows web test-web fuzz test bench run install package screenshots clean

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

# The Windows programs, cross-built with MinGW-w64, and their tests.
windows: deps
	cmake -S . -B $(WINDOWS_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(WINDOWS_DIR) -j $(JOBS)

# The Windows test suites, run under Wine in a prefix inside $(WINDOWS_DIR).
test-windows: windows
	scripts/wine-test $(WINDOWS_DIR)

# The page for browsers, with the converter as WebAssembly: a folder of
# static files in $(WEB_DIR)/site. Emscripten's optimizer finds its Node.js
# modules through NODE_PATH.
web: deps
	NODE_PATH=/usr/share/nodejs emcmake cmake -S web -B $(WEB_DIR) -DCMAKE_BUILD_TYPE=Release
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_DIR) -j $(JOBS)

# The converter's reader built to WebAssembly, under Node.js; then the page
# in headless Chromium, held against quillet-convert.
test-web: build web
	$(WEB_TESTS)

fuzz: build-fuzz
	fuzz/run $(FUZZ_DIR)/quillet_page_fuzzer $(FUZZ_SECONDS) $(FUZZ_DIR)/long_page_run
	fuzz/run $(FUZZ_DIR)/quillet_png_fuzzer $(FUZZ_SECONDS) $(FUZZ_DIR)/long_png_run

test: build build-sanitize build-fuzz windows web
	cd $(FUZZ_DIR) && ctest --output-on-failure -j $(JOBS)
	cd $(SANITIZE_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	JOBS=$(JOBS) scripts/wine-test $(WINDOWS_DIR)
	$(WEB_TESTS)

bench: deps web
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DQUILLET_BENCH=ON -DQUILLET_TESTS=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS)
	QUILLET_SITE=$(WEB_DIR)/site bench/run $(BENCH_DIR)

# Only what it runs, the window and the converter: the test programs wait
# for `make build` or `make test`.
run: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target quillet quillet-convert
	$(BUILD_DIR)/quillet

# quillet and quillet-convert, the desktop entry and the icons.
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# A Debian package of what `make install` installs, in $(PACKAGE_DIR);
# its dependencies come from dpkg-shlibdeps. Beside it, the Windows zip.
package: deps windows
	cmake -S . -B $(PACKAGE_DIR) -DCMAKE_BUILD_TYPE=Release -DQUILLET_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(PACKAGE_DIR) -j $(JOBS)
	cd $(PACKAGE_DIR) && cpack -G DEB
	cd $(WINDOWS_DIR) && cpack -G ZIP -B $(CURDIR)/$(PACKAGE_DIR)

# Pictures of the real windows and of the page for the README, taken
# offscreen and in headless Chromium.
screenshots: build windows web
	cmake --build $(BUILD_DIR) --target quillet-screenshots -j $(JOBS)
	mkdir -p docs/screenshots
	QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/quillet-screenshots docs/screenshots
	cmake --build $(WINDOWS_DIR) --target quillet-windows-screenshots -j $(JOBS)
	cd docs/screenshots && WINEPREFIX=$(CURDIR)/$(WINDOWS_DIR)/wine \
	  $(CURDIR)/scripts/wine-desktop-run $(CURDIR)/$(WINDOWS_DIR)/quillet-windows-screenshots.exe
	QUILLET_SITE=$(WEB_DIR)/site node tests/web/screenshot.mjs docs/screenshots

clean:
	rm -rf $(BUILD_DIR)

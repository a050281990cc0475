# The two everyday commands are `make run` and `make test`; both install
# what is missing first.
BUILD_DIR    := build
SANITIZE_DIR := build/sanitize
BENCH_DIR    := build/bench
JOBS         ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS  ?=

.PHONY: all deps build build-sanitize test bench run clean

all: build

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

build-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DQUILLET_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)

test: build build-sanitize
	cd $(SANITIZE_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DQUILLET_BENCH=ON -DQUILLET_TESTS=OFF -DQUILLET_WINDOW=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS)
	bench/run $(BENCH_DIR)

run: build
	$(BUILD_DIR)/quillet

clean:
	rm -rf $(BUILD_DIR)

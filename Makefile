# The two commands a user needs: `make run` and `make test`.
# SPDX-License-Identifier: MIT
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all bootstrap configure build run test bench fuzz fuzz-seeds sanitize tsan clean install

all: build

bootstrap:
	@sh scripts/bootstrap

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: bootstrap $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	sh scripts/run-samples $(BUILD)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600

bench: build
	sh scripts/run-bench $(BUILD)

# Fuzzing: the whole tree built with clang, AddressSanitizer, UBSan and
# coverage hooks in its own directory (the fax coder module too), then each
# target run for FUZZ_SECONDS over its corpus. The sanitizer run time is
# the shared one, so that modules linked with --no-undefined find it; the
# coverage hooks they call resolve to libFuzzer's in the program.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 180
FUZZ_RT = $(shell clang++ -print-resource-dir 2>/dev/null)/lib/linux
FUZZ_FLAGS = -fsanitize=fuzzer-no-link -shared-libasan
FUZZ_LINK = -shared-libasan -Wl,-rpath,$(FUZZ_RT)
fuzz: bootstrap
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCALS_FUZZ=ON -DCALS_SANITIZE=address,undefined \
	  -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" -DCMAKE_C_FLAGS="$(FUZZ_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(FUZZ_LINK)" -DCMAKE_SHARED_LINKER_FLAGS="$(FUZZ_LINK)" \
	  -DCMAKE_MODULE_LINKER_FLAGS="$(FUZZ_LINK)" -DCALS_BUILD_TESTS=OFF -DCALS_BUILD_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz-all
	sh fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Rewrites fuzz/corpus/ from files the codec saves itself.
fuzz-seeds: build
	$(BUILD)/bin/fuzz_seedgen fuzz/corpus

# The whole test suite under AddressSanitizer and UBSan (the modules built
# with the same flags, as dlopen needs). The install test builds outside
# consumers without sanitizer flags against the sanitized libraries: their
# programs load the run time through the kernel library, not first.
# intercept_tls_get_addr=0: the leak checker of GCC 12's sanitizer run time
# tracks the dynamic TLS blocks of modules loaded later through
# __tls_get_addr, and takes some of them, by where the heap happens to place
# them, for a range starting near address zero; its exit-time scan then dies
# ("Tracer caught signal 11") in a run whose memory is sound. A TIFF to PDF
# conversion, which loads libtiff's and libqpdf's stacks, meets it.
SANITIZE_BUILD ?= build-asan
sanitize: bootstrap
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCALS_SANITIZE=address,undefined -DCALS_BUILD_BENCH=OFF
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS) --timeout 900

# The concurrency test alone under ThreadSanitizer.
TSAN_BUILD ?= build-tsan
tsan: bootstrap
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCALS_SANITIZE=thread -DCALS_BUILD_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target hardening_concurrency_test
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 $(TSAN_BUILD)/bin/hardening_concurrency_test

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) $(SANITIZE_BUILD) $(TSAN_BUILD)
